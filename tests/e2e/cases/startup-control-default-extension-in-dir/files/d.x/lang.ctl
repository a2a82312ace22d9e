\lexicon none.lex
