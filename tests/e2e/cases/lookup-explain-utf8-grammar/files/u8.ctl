\encoding UTF-8
\rules u8.rul
\lexicon u8.lex
