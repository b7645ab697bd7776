# Built-in template data. Notation: resources/templates/README.md.

template BuildTravelAbroadForm
key 16 "公职人员因私出国（境）会签单" TMP16000-0000-0000-0000-0000GZRRYSCG

page title="公职人员因私出国（境）会签单" footnote="此表一式两份，区纪委、区委组织部各一份。"
layer weight=2 grid=2x4 widths=15,18,21,46
| 1 | 1 "姓  名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "单位及职务" · 4 [1] "JBQK0000-0000-0000-0000-0000000DWJZW" |
| 2 | 1 "因私出国（境）地点" 1 × 2 · 3 [1] 1 × 2 |
layer weight=1 grid=1x13 widths=33,10,4,6,4,6,6,7,4,6,4,6,4
| 1 | 1 "出国（境）时限" · 2 [1] · 3 "年" · 4 [1] · 5 "月" · 6 [1] · 7 "日至" · 8 [1] · 9 "年" · 10 [1] · 11 "月" · 12 [1] · 13 "日" |
layer weight=5 grid=5x8 widths=52,9,4,6,4,6,4,15
| 1 | 1 "申请出国（境）主要原因：" 1 × 8 left |
| 2 | 1 [2] 2 × 8 |
| 4 | 1 empty caption · 2 "申请人签字：" 1 × 3 · 5 [1] 1 × 3 · 8 empty caption |
| 5 | 1 empty caption · 2 [1] · 3 "年" · 4 [1] · 5 "月" · 6 [1] · 7 "日" · 8 empty caption |
layer weight=1 grid=1x2 widths=15,85
| 1 | 1 "经费来源" · 2 [1] |
# Two opinion blocks side by side: the left block's cells first, then the right block's.
layer weight=5 grid=5x14 widths=17,9,4,6,4,6,4,17,9,4,6,4,6,4
(1, 1) "本单位党委（党组）审查意见：" 1 × 7 left
(2, 1) [2] 2 × 7
(4, 1) "党委（党组）书记签字：" 1 × 3 right
(4, 4) [1] 1 × 4
(5, 1) empty caption; (5, 2) [1]; (5, 3) "年"; (5, 4) [1]; (5, 5) "月"; (5, 6) [1]; (5, 7) "日"
(1, 8) "区级分管领导领导意见：" 1 × 7 left
(2, 8) [2] 2 × 7
(4, 8) "领导签字：" 1 × 3 right
(4, 11) [1] 1 × 4
(5, 8) empty caption; (5, 9) [1]; (5, 10) "年"; (5, 11) [1]; (5, 12) "月"; (5, 13) [1]; (5, 14) "日"
# No widths: the 14 columns are equal, so this layer does not line up with the one above.
layer weight=5 grid=5x14
(1, 1) "区纪委意见：" 1 × 7 left
(2, 1) [2] 2 × 7
(4, 1) "领导签字：" 1 × 3 right
(4, 4) [1] 1 × 4
(5, 1) empty caption; (5, 2) [1]; (5, 3) "年"; (5, 4) [1]; (5, 5) "月"; (5, 6) [1]; (5, 7) "日"
(1, 8) "区委组织部意见：" 1 × 7 left
(2, 8) [2] 2 × 7
(4, 8) "领导签字：" 1 × 3 right
(4, 11) [1] 1 × 4
(5, 8) empty caption; (5, 9) [1]; (5, 10) "年"; (5, 11) [1]; (5, 12) "月"; (5, 13) [1]; (5, 14) "日"
