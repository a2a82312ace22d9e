\rules bad.rul
\lexicon tiru.lex
