LEXICON INITIAL
INCLUDE inc
a # /g/

----
LEXICON N
n # /n/