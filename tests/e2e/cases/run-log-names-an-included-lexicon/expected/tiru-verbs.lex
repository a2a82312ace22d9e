; Verbs of Tiru, included by tiru.lex.
LEXICON INITIAL
tuk     VerbEnd  "V(walk)"
lema    VerbEnd  "V(eat)"
