\encoding UTF-8
\rules tiru.rul
\lexicon tiru.lex
\textin tiru.tin
\co The grammar's letters are ASCII; the glosses are given a non-ASCII word
\co and changed again after the j, whose next letter is two bytes long.
\ach '+' '.'
\ach 'river' 'jõgi'
\ach 'gi' 'GI' / j ~a _
\dch '+' '-'
