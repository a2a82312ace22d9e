\lexicon lang.lex
\co no rules here
