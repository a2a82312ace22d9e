; Lexicon of Tiru. Every word starts in INITIAL; a continuation names an
; alternation (the sections that may follow) or # where the word may end.

ALTERNATION NounEnd NUMBER
ALTERNATION CaseEnd CASE
ALTERNATION VerbEnd TENSE

LEXICON INITIAL
pok     NounEnd  "N(stone)"
mata    NounEnd  "N(house)"
mat     NounEnd  "N(net)"
kelu    NounEnd  "N(river)"
siran   NounEnd  "N(bird)"
siran   VerbEnd  "V(sing)"
ne      #        "and"
INCLUDE tiru-verbs

LEXICON NUMBER
0       CaseEnd  ""          ; singular: a morpheme with no letters
+ur     CaseEnd  "+PL"

LEXICON CASE
0       #        ""
+ne     #        "+LOC"

LEXICON TENSE
0       #        ""
+o      #        "+PAST"
+en     #        "+PROG"
END
