# Built-in template data. Notation: resources/templates/README.md.

template BuildAuditTable
key 7 "领导干部经济责任审计情况表" TMP06000-0000-0000-0000-000JJZRSJQKB

page title="领导干部经济责任审计情况表" footnote="#"
layer weight=4 grid=4x4 widths=23,21,23,33
| 1 | 1 "被审计人姓名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "被审计单位" · 4 [1] "JBQK0000-0000-0000-0000-0000000D00DW" |
| 2 | 1 "被审计人职务" · 2 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" · 3 "被审计人级别" · 4 [1] |
| 3 | 1 "审计类型" · 2 [1] 1 × 3 |
| 4 | 1 "审计时间" · 2 [1] · 3 "审计人员" · 4 [1] |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "审计结论" · 2 [7] |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "审计报告" · 2 [7] |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "处理情况" · 2 [7] |
layer weight=2 grid=1x2 widths=14,86
| 1 | 1 "备注" · 2 [2] |
