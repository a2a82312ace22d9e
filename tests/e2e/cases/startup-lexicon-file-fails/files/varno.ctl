\rules lang.rul
\lexicon missing.lex
