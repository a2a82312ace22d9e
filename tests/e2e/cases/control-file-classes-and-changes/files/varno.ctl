\rules lang.rul
\lexicon missing.lex
\scl V a e i o u
\scl V x
\scl C [V] p t ; a comment
\scl X [W]
\ach 'a' 'b' x
\ach 'a' 'b' / _
\dch 'a' 'b' / x _ / y
\ach 'n' 'm' / [V] _ [C]
