#!/usr/bin/env python3
"""tools/statementcheck on a small tree of windows: what it flags, what it leaves alone."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "statementcheck")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class StatementCheck(unittest.TestCase):
    def test_flags_each_database_call_and_statement_in_a_window(self):
        cases = {
            "execute": ("db.Execute(x);", "Execute"),
            "batch through a pointer": ("m_app.m_pDataAccess->ExecuteBatch(list);", "ExecuteBatch"),
            "recordset": ("lent . OpenRecordset(sql, rs);", "OpenRecordset"),
            "value": ("auto v = db->QueryValue(s);", "QueryValue"),
            "batch behind the window": ("ExecuteBatchBehindWindow(db, list, text);", "ExecuteBatchBehindWindow"),
            "select": ('auto s = "SELECT id from t";', "SELECT id from t"),
            "transaction": ('probe("BEGIN IMMEDIATE");', "BEGIN IMMEDIATE"),
            "rollback": ('probe("rollback");', "rollback"),
        }
        for name, (line, shown) in cases.items():
            with self.subTest(name):
                code, out = run({"app/org/CDlgX.cpp": "void F() {\n    " + line + "\n}\n"})
                self.assertEqual(code, 1, out)
                self.assertIn("app/org/CDlgX.cpp:2:", out)
                self.assertIn(shown, out)

    def test_leaves_alone_what_runs_no_statement(self):
        code, out = run({
            "app/frame/CFrame.cpp": "void F() {\n"
                                    "    m_dispatcher.Execute(id);\n"
                                    "    Frame()->Dispatcher().Execute(id);\n"
                                    "    commands->Execute(ID_MODIFY);\n"
                                    "    // db.Execute(\"delete from t\") once ran here\n"
                                    "    /* lent.ExecuteBatch(list); */\n"
                                    "    ui::MessageBox(\"删除失败！ update the list\");\n"
                                    "    persons::DeleteNodes(lent, ids, monitor);\n"
                                    "}\n",
            "app/work/LongWork.cpp": "bool P() { return m_channel.ExecuteBatch(statements); }\n",
            "org/persons/Store.cpp": "bool S(CDataAccess& db) { return db.Execute(\"delete from t\"); }\n",
        })
        self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
