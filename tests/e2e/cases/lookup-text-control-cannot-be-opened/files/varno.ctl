\rules tiru.rul
\lexicon tiru.lex
\textin missing.tin
