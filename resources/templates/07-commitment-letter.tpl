# Built-in template data. Notation: resources/templates/README.md.

template BuildCommitmentLetter
key 8 "领导干部廉政承诺书" TMP07000-0000-0000-0000-0000000LZZRH

# One attachment list that fills the whole page body.
page title="领导干部廉政承诺书" footnote="#"
layer weight=1 grid=1x1
| 1 | 1 [7] |
