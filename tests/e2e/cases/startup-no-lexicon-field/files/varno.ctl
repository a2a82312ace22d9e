\rules lang.rul
