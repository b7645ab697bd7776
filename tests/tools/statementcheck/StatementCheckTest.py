#!/usr/bin/env python3
"""tools/statementcheck: the calls it reads from the code, a row of cases for each of them and for every statement
start, and what it leaves alone."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
CHECK = os.path.join(ROOT, "tools", "statementcheck")


def load_check():
    loader = importlib.machinery.SourceFileLoader("statementcheck", CHECK)
    spec = importlib.util.spec_from_loader("statementcheck", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


check = load_check()


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


# A small door and its kin, as the checker reads them.
SMALL_DOOR = """#pragma once
class CDataAccess {
public:
    [[nodiscard]] bool Execute(std::string strSql) { return DoExecute(std::move(strSql)); }
    std::unique_ptr<PreparedRead> PrepareRead(std::string strSql) { return DoPrepareRead(std::move(strSql)); }
    [[nodiscard]] bool RequestUpdate(std::string strVersion) { return DoRequestUpdate(std::move(strVersion)); }
    virtual bool IsRemote() const { return false; }
    virtual void LendTo(std::thread::id /*thread*/) {}
    int m_iDbType = -1;
protected:
    [[nodiscard]] virtual bool DoExecute(std::string strSql);
};
"""
SMALL_KIN = {
    "common/db/CDataAccess.h": SMALL_DOOR,
    "common/db/Local.h": "class Local : public CDataAccess {\npublic:\n"
                         "    [[nodiscard]] bool Connect(int kind, std::string strSource);\n"
                         "    void QueryColumn(std::string strSql, std::vector<std::string>& values);\n};\n"
                         "class Further final : public Local {\npublic:\n    int Count(const std::string& sql);\n};\n",
    "org/Rows.h": "namespace rows {\n"
                  "std::optional<Rows> ReadRows(CDataAccess& db, const std::string& sql);\n"
                  "Rows LoadPerson(CDataAccess& db, const std::string& id, bool sqlServer);\n"
                  "struct Loader {\n    static Rows Outline(Local& db, std::string_view sqlTemplate);\n};\n"
                  "}\n",
    "tests/Fake.h": "class Fake : public CDataAccess {\npublic:\n    bool Mine(std::string sql);\n};\n",
}


class StatementCheck(unittest.TestCase):
    def test_takes_its_calls_from_the_declarations(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, SMALL_KIN)
            doors = check.doors_of(root)
        self.assertEqual(doors["member"], {"Execute", "PrepareRead", "RequestUpdate", "QueryColumn", "Count"})
        self.assertEqual(doors["helper"], {"ReadRows", "Outline"})

    def test_the_program_s_doors_hold_the_calls_that_run_statements(self):
        doors = check.doors_of(ROOT)
        for name in ("Execute", "ExecuteBatch", "OpenRecordset", "OpenRecordsetForward", "PrepareRead",
                     "QueryValue", "RequestUpdate", "WriteBlob", "WriteRecord", "QueryColumn", "QueryRows",
                     "QueryFirstRow", "GetRecordCount"):
            self.assertIn(name, doors["member"])
        self.assertIn("ReadRowTexts", doors["helper"])
        for name in ("IsRemote", "LendTo", "Interrupt", "Connect", "Close"):
            self.assertNotIn(name, doors["member"] | doors["helper"])

    def test_flags_every_door_of_the_program_called_in_a_window(self):
        doors = check.doors_of(ROOT)
        with tempfile.TemporaryDirectory() as root:
            for kind, calls in (("member", ("db.{}(x);", "m_app.m_pDataAccess->{}(x, y);", "lent . {}(s)")),
                                ("helper", ("auto rows = {}(db, sql);", "return org::{}(lent, s);"))):
                for name in sorted(doors[kind]):
                    for call in calls:
                        line = call.format(name)
                        with self.subTest(kind=kind, line=line):
                            path = os.path.join(root, "CDlgX.cpp")
                            with open(path, "w", encoding="utf-8") as f:
                                f.write("void F() {\n    " + line + "\n}\n")
                            found = check.breaches_of(path, "app/org/CDlgX.cpp", doors)
                            self.assertEqual(found, [f"app/org/CDlgX.cpp:2: a database call in a window: {name}"])

    def test_flags_every_statement_start(self):
        starts = [w + " t x" for w in check.FOLLOWED] + list(check.ALONE) + [
            "with ids as (select id from t) select *", "WITH RECURSIVE up(id) AS (select 1)", "begin immediate",
            "BEGIN TRANSACTION;", "replace into AD01 values (1)", "drop table LSB_A", "create index i on t(a)",
            "insert or replace into t values (1)", "commit;"]
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "CDlgX.cpp")
            for text in starts:
                with self.subTest(text):
                    with open(path, "w", encoding="utf-8") as f:
                        f.write('void F() {\n    probe("' + text + '");\n}\n')
                    found = check.breaches_of(path, "app/org/CDlgX.cpp", {"member": set(), "helper": set()})
                    self.assertEqual(len(found), 1, found)
                    self.assertIn("app/org/CDlgX.cpp:2: a statement in a window", found[0])

    def test_fails_the_run_on_a_breach_and_names_its_place(self):
        code, out = run(dict(SMALL_KIN, **{"app/org/CDlgX.cpp": "void F() {\n    auto r = rows::ReadRows(db, s);\n}\n"}))
        self.assertEqual(code, 1, out)
        self.assertIn("app/org/CDlgX.cpp:2: a database call in a window: ReadRows", out)

    def test_leaves_alone_what_runs_no_statement(self):
        code, out = run(dict(SMALL_KIN, **{
            "app/frame/CFrame.cpp": "void F() {\n"
                                    "    m_dispatcher.Execute(id);\n"
                                    "    Frame()->Dispatcher().Execute(id);\n"
                                    "    commands->Execute(ID_MODIFY);\n"
                                    "    // db.Execute(\"delete from t\") once ran here\n"
                                    "    /* lent.PrepareRead(sql); */\n"
                                    "    ui::MessageBox(\"删除失败！ update the list\");\n"
                                    "    ui::MessageBox(\"开始 begin 之后\");\n"
                                    "    persons::DeleteNodes(lent, ids, monitor);\n"
                                    "    auto p = rows::LoadPerson(db, id, true);\n"
                                    "    m_app.m_pDataAccess->IsRemote();\n"
                                    "    db.Connect(3, path);\n"
                                    "}\n"
                                    "std::optional<Rows> Session::ReadRows(const std::string& sql) { return {}; }\n",
            "app/work/LongWork.cpp": "bool P() { return m_channel.Execute(statement); }\n",
            "org/persons/Store.cpp": "bool S(CDataAccess& db) { return db.Execute(\"delete from t\"); }\n",
        }))
        self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
