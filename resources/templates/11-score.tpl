# Built-in template data. Notation: resources/templates/README.md.

template BuildScoreTable
key 12 "领导干部廉政记分情况" TMP11000-0000-0000-0000-000000LZJFQK

page title="领导干部廉政记分情况" footnote="#"
layer weight=1 grid=24x7 widths=10,17,14,14,17,15,13
| 1 | 1 "年份" · 2 "1、本人廉洁自律情况" · 3 "2、落实一岗双责" · 4 "3、作风建设" · 5 "4、考勤纪律" · 6 "记分合计" · 7 "等次" |
| 2–24 | 1 [1] · 2 [1] · 3 [1] · 4 [1] · 5 [1] · 6 [1] · 7 [1] |
# A fixed-height note below the register.
layer height=45 grid=1x1
| 1 | 1 "备注：\"等次\"中，记分60分以下为不合格；61分-75分为基本合格；76分-90分为合格；91分以上为优秀。" |
