; Lexicon of the Finnish example, read in UTF-8. Every word starts in
; INITIAL. Forms write the alternating sounds as the archiphonemes of
; suomi.rul (A O U D T K P); + starts a suffix.

ALTERNATION NounEnd CASE
ALTERNATION CliticEnd CLITIC
ALTERNATION VerbEnd PERSON

LEXICON INITIAL
talo    NounEnd    "N(talo)"       ; house
auto    NounEnd    "N(auto)"       ; car: its t does not alternate (auton)
koulu   NounEnd    "N(koulu)"      ; school
kylä    NounEnd    "N(kylä)"       ; village
metsä   NounEnd    "N(metsä)"      ; forest
kynä    NounEnd    "N(kynä)"       ; pen
kaDu    NounEnd    "N(katu)"       ; street: kadulla
pöyDä   NounEnd    "N(pöytä)"      ; table: pöydällä
äiDi    NounEnd    "N(äiti)"       ; mother: äidin
tyTtö   NounEnd    "N(tyttö)"      ; girl: tytön
kuKka   NounEnd    "N(kukka)"      ; flower: kukan
kauPpa  NounEnd    "N(kauppa)"     ; shop: kaupassa
ja      #          "CONJ(ja)"      ; and
he      CliticEnd  "PRON(he)"      ; they
on      CliticEnd  "V(olla)+3SG"   ; is
INCLUDE suomi-verbit

; Singular cases. The genitive, the inessive, elative, adessive and allative
; close the stem's last syllable and so take the weak grade.
LEXICON CASE
0       CliticEnd  ""              ; nominative
+n      CliticEnd  "+GEN"
+A      CliticEnd  "+PTV"          ; partitive
+ssA    CliticEnd  "+INE"          ; inessive: in
+stA    CliticEnd  "+ELA"          ; elative: out of
+llA    CliticEnd  "+ADE"          ; adessive: on, at
+lle    CliticEnd  "+ALL"          ; allative: onto, to
+nA     CliticEnd  "+ESS"          ; essive: as

LEXICON CLITIC
0       #          ""
+kO     #          "+Q"            ; question: onko, pidätkö
+kin    #          "+ALSO"         ; also

END
