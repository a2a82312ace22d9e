\co Control file of the Finnish example: a fragment of Finnish with vowel
\co harmony and consonant gradation, written in UTF-8. The \encoding field
\co makes the whole run UTF-8: this file, the rules, the lexicon, the
\co text-input control, the text and everything written.
\encoding UTF-8

\rules suomi.rul
\lexicon suomi.lex
\textin suomi.tin

\co Analyses join the glosses of the morphemes: "N(pöytä)+ADE" becomes
\co "N(pöytä).ADE"; decompositions show the morpheme breaks with hyphens.
\ach '+' '.'
\dch '+' '-'
