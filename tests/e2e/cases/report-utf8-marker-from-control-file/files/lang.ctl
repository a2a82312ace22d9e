\rules lang.rul
\lexicon lang.lex
\textin lang.tin
\encoding UTF-8
