;\co Control file of the Tiru example: a small invented language.
\co Fields whose markers the control file does not know, like this one,
\co are passed over.

\rules tiru.rul
\lexicon tiru.lex
\textin tiru.tin

\co Analyses join the glosses of the morphemes: "N(house)+PL" becomes
\co "N(house).PL"; decompositions show the morpheme breaks with hyphens.
\ach '+' '.'
\dch '+' '-'
