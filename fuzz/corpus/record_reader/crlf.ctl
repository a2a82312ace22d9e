;\rules x.rul
\lexicon y
\rules
\rules ab
\rulesé x
 \lexicon b
\textin