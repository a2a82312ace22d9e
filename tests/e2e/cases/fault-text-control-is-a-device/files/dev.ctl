\textin /dev/zero
\rules tiru.rul
\lexicon tiru.lex
