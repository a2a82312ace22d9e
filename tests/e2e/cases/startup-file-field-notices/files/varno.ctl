\rules
\rules lang.rul other.rul
\rules second.rul
\rules
\lexicon
\lexicon missing.lex
\lexicon other.lex
\textin
\unknown field
