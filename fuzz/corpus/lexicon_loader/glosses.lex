ALTERNATION # N
ALTERNATION A N
LEXICON INITIAL
a # /noun/ extra
b A //
c A xa b cx
d	A		'tab'
LEXICON N
