\rules tiru.rul
\lexicon tiru.lex
\ach 'and' 'x'
\ach 'x' 'yy'
\ach 'yy' 'z' / _ q
\dch 'e' 'E'
\dch 'E' 'e+e'
