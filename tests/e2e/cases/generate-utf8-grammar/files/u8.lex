; The ö of kö is written decomposed; the text has it precomposed.
ALTERNATION N Suffix
LEXICON INITIAL
äk     N  "N(äk)"
дak    N  "N(дak)"
kö     §  "X(kö)"
𐐨ok    §  "X(𐐨ok)"
LEXICON Suffix
+o     §  "+PL"
∅      §  ""
END
