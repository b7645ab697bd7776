# Built-in template data. Notation: resources/templates/README.md.

template BuildEvaluationTable
key 5 "领导干部年度述职述廉及民主测评情况表" TMP05000-0000-0000-0000-00000MZCPQKB
key 6 "领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表" TMP05000-0000-0000-LS00-DFLZ_MZCPQKB

# The page title depends on the edition, not on the key title that chose the template.
page title="领导干部年度述职述廉及民主测评情况表" footnote="#"
variant edition=4 title="领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表" fontsize=24
layer weight=1 grid=1x6 widths=12,17,21,20,17,13
| 1 | 1 "姓名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "单位" · 4 [1] "JBQK0000-0000-0000-0000-0000000D00DW" · 5 "职务" · 6 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" |
layer weight=2 grid=1x2 widths=12,88
| 1 | 1 "分管工\n作和责\n任范围" · 2 [2] |
layer weight=11 grid=1x2 widths=12,88
| 1 | 1 "述职述廉报告" · 2 [7] |
# The democratic evaluation: row 3 takes the votes, row 4 the shares written when the form is stored.
layer weight=9 grid=9x8 widths=12,16,12,12,12,12,12,12 id=2DE39FF5-85AB-4B7C-B512-997023065904
1. (1, 1) "民主测评情况" 9 × 1
2. (1, 2) "测评时间"
3. (1, 3) [1] 1 × 2
4. (1, 5) "测评人数" 1 × 2
5. (1, 7) [1] 1 × 2
6. (2, 2) "测评等次" 3 × 1
7. (2, 3) "等次"
8. (2, 4) "优秀"; (2, 5) "称职"; (2, 6) "基本称职"; (2, 7) "不称职"; (2, 8) "弃权"
9. (3, 3) "票数"
10. (4, 3) "所占比例"
11. (3, 4) [1]; (3, 5) [1]; (3, 6) [1]; (3, 7) [1]; (3, 8) [1]
12. (4, 4) empty caption; (4, 5) empty caption; (4, 6) empty caption; (4, 7) empty caption; (4, 8) empty caption
13. (5, 2) "民主测评意见" 1 × 2
14. (5, 4) [2] 1 × 5
15. (6, 2) "检查考核组意见" 4 × 2
16. (6, 4) [7] 4 × 5
