\rules /dev/zero
\lexicon tiru.lex
