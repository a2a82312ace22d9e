;\scl V a
e i

\rules r
\lexicon my;file.lex
\scl V a ; vowels
 i o
\\rules x
\rulez x
\rules y
\Rules x
