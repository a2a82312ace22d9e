; a comment line
ALTERNATION NOUN N1 N2
  N3 ; members on a second line
ALTERNATION # N1
LEXICON INITIAL cat NOUN /cat/
cab # |taxi| ignored
ca  NOUN  -big dog-
0 # //
LEXICON N1 s # /PL/
LEXICON N2
é # ,accent,
LEXICON INITIAL
cat # /cat2/
END
this is not read
