\rules rules
\lexicon tiru.lex
