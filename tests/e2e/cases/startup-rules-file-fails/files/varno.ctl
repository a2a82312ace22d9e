\rules missing.rul
\lexicon lang.lex
