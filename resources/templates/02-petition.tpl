# Built-in template data. Notation: resources/templates/README.md.

template BuildPetitionTable
key 2 "领导干部信访举报调查处理情况表" TMP02000-0000-0000-0000-000XFDCCLQKB

page title="领导干部信访举报调查处理情况表" id=JBCLQK0-0000-0000-0000-000000000JBCLQK footnote="#"
layer weight=1 grid=1x6 widths=16,19,15,14,17,19
| 1 | 1 "信访登记号" · 2 [1] "JBCLQK0-0000-0000-0000-0000000000XFDJH" · 3 "信访时间" · 4 [1] "JBCLQK0-0000-0000-0000-00000000000XFSJ" · 5 "信访来源" · 6 [1] "JBCLQK0-0000-0000-0000-00000000000XFLY" |
layer weight=5 grid=5x5 widths=16,15,18,22,29
| 1 | 1 "被反映人" 2 × 1 · 2 "姓  名" · 3 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 4 "职 务" · 5 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" |
| 2 | 2 "单  位" · 3 [1] "JBQK0000-0000-0000-0000-0000000D00DW" 1 × 3 |
| 3 | 1 "反映人" 3 × 1 · 2 "姓  名" · 3 [1] "JBCLQK0-0000-0000-0000-0000000000FYRXM" · 4 "单  位" · 5 [1] "JBCLQK0-0000-0000-0000-0000000000FYRDW" |
| 4 | 2 "家庭住址" · 3 [1] "JBCLQK0-0000-0000-0000-00000000000JTZZ" · 4 "联系方式" · 5 [1] "JBCLQK0-0000-0000-0000-00000000000LXFS" |
| 5 | 2 "问题性质" · 3 [1] "JBCLQK0-0000-0000-0000-00000000000WTXZ" 1 × 3 |
layer weight=4 grid=1x2 widths=16,84
| 1 | 1 "信访反映\n内容" · 2 [7] "JBCLQK0-0000-0000-0000-000000000XFFYNR" |
layer weight=4 grid=1x2 widths=16,84
| 1 | 1 "调查情况\n及结论" · 2 [7] "JBCLQK0-0000-0000-0000-00000000000DCQK" |
layer weight=4 grid=1x2 widths=16,84
| 1 | 1 "处理结果" · 2 [7] "JBCLQK0-0000-0000-0000-00000000000CLJG" |
layer weight=2 grid=1x2 widths=16,84
| 1 | 1 "备注" · 2 [2] "JBCLQK0-0000-0000-0000-0000000000000BZ" |
