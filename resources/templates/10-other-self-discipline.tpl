# Built-in template data. Notation: resources/templates/README.md.

template BuildOtherSelfDiscipline
key 11 "领导干部执行廉洁自律规定的其他情况" TMP10000-0000-0000-0000-00ZXLJZLGKQK

# One attachment list that fills the whole page body.
page title="领导干部执行廉洁自律规定的其他情况" footnote="#"
layer weight=1 grid=1x1
| 1 | 1 [7] |
