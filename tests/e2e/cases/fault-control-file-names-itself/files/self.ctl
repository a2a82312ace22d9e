\rules self.ctl
\lexicon self.ctl
\textin self.ctl
