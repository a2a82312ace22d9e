\rules lang.rul
\lexicon lang.lex
\textin lang.tin
