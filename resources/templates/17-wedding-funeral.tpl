# Built-in template data. Notation: resources/templates/README.md.

template BuildWeddingFuneralForm
key 17 "党员干部办理婚丧事宜请示（报告）表" TMP17000-0000-0000-0000-000BLHSSYQSB

# The footer prints the note but no page number.
page title="党员干部办理婚丧事宜请示（报告）表" footnote="“需要说明的情况”栏如写不下，可另附页本表一式三份，分别报给本单位党委（党组）、纪委（纪检组）、市纪委党风廉政建设室或县纪委党风廉政教育室。" table=-1
layer weight=5 grid=5x6 widths=20,17,17,17,13,16
| 1 | 1 "姓名" · 2 [1] "JBQK0000-0000-0000-0000-0000000000XM" · 3 "单位" · 4 [1] "JBQK0000-0000-0000-0000-0000000D00DW" 1 × 3 |
| 2 | 1 "职务" · 2 [1] "JBQK0000-0000-0000-0000-0000000D00ZW" · 3 "操办事由" · 4 [1] 1 × 3 |
| 3 | 1 "操办时间" · 2 [1] · 3 "操办地点" · 4 [1] 1 × 3 |
| 4 | 1 "参加人数" · 2 [1] · 3 "宴请桌数" · 4 [1] · 5 "联系电话" · 6 [1] |
| 5 | 1 "使用车辆数" · 2 [1] · 3 "其中公车数" · 4 [1] · 5 "报告时间" · 6 [1] |
layer weight=8 grid=8x2 widths=8,92
| 1 | 1 "需\n要\n说\n明\n的\n情\n况" 8 × 1 · 2 [7] 8 × 1 |
# No cell frames of their own: the layer draws its outline and the edges the cells' masks name.
layer weight=8 grid=8x16 widths=8,12,8,4,5,4,5,4,8,12,8,4,5,4,5,4 edge=0
1. (1, 1) "单\n位\n党\n组\n织\n意\n见" 8 × 1, edge mask 15
2. (1, 2) [2] 6 × 7, edge mask 2
3. (7, 2) "负责人签字：" 1 × 3 right
4. (7, 5) [1] 1 × 4
5. (8, 2) empty caption; (8, 3) [1]; (8, 4) "年"; (8, 5) [1]; (8, 6) "月"; (8, 7) [1]; (8, 8) "日"
6. (1, 9) "上\n级\n纪\n委\n意\n见" 8 × 1, edge mask 15
7. (1, 10) [2] 7 × 7, edge mask 2
8. (8, 10) empty caption; (8, 11) [1]; (8, 12) "年"; (8, 13) [1]; (8, 14) "月"; (8, 15) [1]; (8, 16) "日"
