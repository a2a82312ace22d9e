\rules tiru.rul
\lexicon dup.lex
