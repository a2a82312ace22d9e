\rules tiru.rul
\lexicon tiru.lex
\textin words.tin
