\lexicon lang.lex
\textin lang.tin
