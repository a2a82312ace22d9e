;\scl V a e i o u
\ach '+' '.'
\dch '+' '-' / [V] _
\ach 'x
\dch '' '-' / # _
\textin t.tin
\textin again
\rules
