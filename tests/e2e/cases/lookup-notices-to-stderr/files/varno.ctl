\rules tiru.rul
\lexicon tiru.lex
\rules other.rul
\textin t.tin
