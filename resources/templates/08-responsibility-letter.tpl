# Built-in template data. Notation: resources/templates/README.md.

template BuildResponsibilityLetter
key 9 "领导干部党风廉政建设责任书" TMP08000-0000-0000-0000-000DFLZJSZRS

# One attachment list that fills the whole page body.
page title="领导干部党风廉政建设责任书" footnote="#"
layer weight=1 grid=1x1
| 1 | 1 [7] |
