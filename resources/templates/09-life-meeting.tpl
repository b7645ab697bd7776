# Built-in template data. Notation: resources/templates/README.md.

template BuildLifeMeetingRecord
key 10 "领导干部民主生活会发言材料或记录" TMP09000-0000-0000-0000-MZSHHFYCLHZL

# One attachment list that fills the whole page body.
page title="领导干部民主生活会发言材料或记录" footnote="#"
layer weight=1 grid=1x1
| 1 | 1 [7] |
