# Built-in template data. Notation: resources/templates/README.md.

template BuildAccountabilityTable
key 4 "领导干部受到责任追究、诫勉谈话、廉政谈话情况表" TMP04000-0000-0000-0000-00000LZTHQKB

page title="领导干部受到责任追究、诫勉谈话、廉政谈话情况表" id=SDTHQK0-0000-0000-0000-000000000SDTHQK footnote="#"
layer weight=2 grid=2x8 widths=12,13,12,13,12,13,12,13
| 1 | 1 "姓名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "单位" · 4 [1] "JBQK0000-0000-0000-0000-0000000D00DW" 1 × 3 · 7 "职务" · 8 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" |
| 2 | 1 "类别" · 2 [1] "SDTHQK0-0000-0000-0000-0000000000000LB" · 3 "时间" · 4 [1] "SDTHQK0-0000-0000-0000-0000000000000SJ" · 5 "地点" · 6 [1] "SDTHQK0-0000-0000-0000-0000000000000DD" · 7 "处理机关" · 8 [1] "SDTHQK0-0000-0000-0000-00000000000CLJG" |
layer weight=10 grid=1x2 widths=12,88
| 1 | 1 "处理情况" · 2 [2] "SDTHQK0-0000-0000-0000-00000000000CLQK" |
layer weight=6 grid=1x2 widths=12,88
| 1 | 1 "附件材料" · 2 [7] "SDTHQK0-0000-0000-0000-00000000000FJCL" |
