# Built-in template data. Notation: resources/templates/README.md.

template BuildViolationTable
key 3 "领导干部违纪违规问题调查处理情况表" TMP03000-0000-0000-000W-JWGWTDCCLQKB

page title="领导干部违纪违规问题调查处理情况表" id=WJCLQK0-0000-0000-0000-000000000000000 footnote="#"
layer weight=1 grid=1x6 widths=14,13,10,25,13,25
| 1 | 1 "姓名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "单位" · 4 [1] "JBQK0000-0000-0000-0000-0000000D00DW" · 5 "职务" · 6 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" |
layer weight=2 grid=2x4 widths=14,36,25,25
| 1 | 1 "调查机关" · 2 [1] "WJCLQK0-0000-0000-0000-00000000000DCJG" · 3 "调查时间" · 4 [1] "WJCLQK0-0000-0000-0000-00000000000DCSJ" |
| 2 | 1 "调查人员" · 2 [1] "WJCLQK0-0000-0000-0000-00000000000DCRY" 1 × 3 |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "调查内容" · 2 [2] "WJCLQK0-0000-0000-0000-00000000000DCNR" |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "调查结论" · 2 [7] "WJCLQK0-0000-0000-0000-00000000000DCJL" |
layer weight=5 grid=1x2 widths=14,86
| 1 | 1 "处理结果" · 2 [7] "WJCLQK0-0000-0000-0000-00000000000CLJG" |
layer weight=2 grid=1x2 widths=14,86
| 1 | 1 "备注" · 2 [2] "WJCLQK0-0000-0000-0000-0000000000000BZ" |
