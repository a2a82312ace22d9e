; "ne" is found three times, twice with the same gloss and form; "matur"
; twice with the same gloss from different forms.
ALTERNATION Plural PLURAL
LEXICON INITIAL
ne    #       "and"
ne    #       "and"
ne    #       "also"
mat   Plural  "X"
mata  Plural  "X"
LEXICON PLURAL
+ur   #       "+PL"
