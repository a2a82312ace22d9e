; Verbs of the Finnish example, included by suomi.lex: the stems, and the
; endings that follow them.
LEXICON INITIAL
puhu    VerbEnd    "V(puhua)"      ; speak
kysy    VerbEnd    "V(kysyä)"      ; ask
sano    VerbEnd    "V(sanoa)"      ; say
opPi    VerbEnd    "V(oppia)"      ; learn: opin
piDä    VerbEnd    "V(pitää)"      ; like, hold: pidän

LEXICON PERSON
+n      CliticEnd  "+1SG"
+t      CliticEnd  "+2SG"
+mme    CliticEnd  "+1PL"
+tte    CliticEnd  "+2PL"
+vAt    CliticEnd  "+3PL"
+A      CliticEnd  "+INF"          ; first infinitive: puhua, pitää
+nUt    CliticEnd  "+PCP.PST"      ; past participle: puhunut, kysynyt
