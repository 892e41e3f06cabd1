#!/usr/bin/env python3
"""Tests of norvane-server over HTTP, against a server on an ephemeral loopback port with a fresh
data folder, its data in SQLite files there or, with --postgres, in databases of a throwaway
PostgreSQL cluster. Usage: test_server.py SERVER_BINARY [--postgres] [--report REPORT.json] [TEST...]"""
import hashlib
import json
import os
import queue
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

import pg_cluster

BINARY = None
PG = None  # the throwaway cluster when the tests run on PostgreSQL
_databases = {}  # data folder → its catalog database


def store_args(data):
    """The options that name a data folder's store: its catalog database too on PostgreSQL."""
    if not PG:
        return ['--data', data]
    if data not in _databases:
        _databases[data] = PG.create_database('cat%d' % (len(_databases) + 1))
    return ['--data', data, '--database', _databases[data]]


def catalog_sql(data, statement):
    """One statement on a data folder's catalog, whichever engine holds it; rows as text."""
    if PG:
        out = PG.psql(statement, _databases[data].rsplit('/', 1)[1], user='norvane')
        return [tuple(line.split('|')) for line in out.splitlines() if line]
    with sqlite3.connect(os.path.join(data, 'catalog.db')) as db:
        return [tuple(str(v) for v in row) for row in db.execute(statement).fetchall()]


class Server:
    """norvane-server on a free loopback port; start() again takes the same port."""

    def __init__(self, data, demo=True, extra=(), log=subprocess.DEVNULL, open_data=True):
        self.data, self.demo, self.extra, self.log = data, demo, list(extra), log
        self.open_data = open_data  # the data routes as a service without sessions has them
        self.port = 0
        self.start()

    def start(self):
        args = [BINARY, 'serve', *store_args(self.data), '--listen', '127.0.0.1:%d' % self.port,
                *self.extra]
        if self.demo:
            args.append('--demo')
        if self.open_data:
            args.append('--open-data-service')
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log, text=True)
        lines = queue.Queue()

        def drain():  # for as long as the server runs, so that it never blocks on a full pipe
            for line in self.proc.stdout:
                lines.put(line)
            lines.put(None)
        threading.Thread(target=drain, daemon=True).start()
        self.output, end = '', time.time() + 30
        while True:
            try:
                line = lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                line = None
            if line is None:
                self.proc.kill()
                raise RuntimeError('the server did not start listening: ' + self.output)
            self.output += line
            if line.startswith('listening on '):
                self.base = line.split()[-1]
                self.port = int(self.base.rsplit(':', 1)[1])
                return

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(timeout=10)

    def call(self, method, path, body=None, token=None, raw=None, headers=None):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        req = urllib.request.Request(self.base + path, data=data, method=method)
        req.add_header('Content-Type', 'application/json; charset=utf-8')
        if token:
            req.add_header('Authorization', 'Bearer ' + token)
        for k, v in (headers or {}).items():
            req.add_header(k, v)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def json(self, method, path, body=None, token=None, raw=None):
        status, data = self.call(method, path, body, token, raw)
        return status, json.loads(data.decode('utf-8'))


def note_body(user_id, no='SHD20261206120000', items=None, **over):
    body = {'no': no, 'customer': '客户"甲"', 'project': '项目', 'contact': '王',
            'contactPhone': '138', 'address': '地址', 'remark': '第一行\n第二行', 'date': '2026-12-06',
            'status': '待送达', 'userId': str(user_id),
            'items': items if items is not None else [
                {'product': 'LED灯带', 'model': 'M1', 'length': '5m', 'wattage': '12W',
                 'brightness': '单亮', 'sensorMode': '无', 'quantity': 2.5, 'unit': '卷',
                 'price': 35.0}]}
    body.update(over)
    return body


def raw_note(user_id, no, quantity_text, price_text):
    return ('{"no":"%s","customer":"c","project":"p","contact":"k","contactPhone":"1",'
            '"address":"a","remark":"","date":"2026-12-06","status":"待送达","userId":"%s",'
            '"items":[{"product":"p","model":"m","length":"","wattage":"","brightness":"",'
            '"sensorMode":"","quantity":%s,"unit":"个","price":%s}]}'
            % (no, user_id, quantity_text, price_text)).encode()


class DemoServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.srv = Server(os.path.join(cls.tmp.name, 'data'))

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
        cls.tmp.cleanup()

    def login(self, account='demo', password='demo123', kind='enterprise', finance=False):
        path = '/api/v1/native/login' if finance else '/api/users/login'
        return self.srv.json('POST', path, {'account': account, 'password': password,
                                            'userType': kind})

    def token(self, account='demo', kind='enterprise'):
        status, ans = self.login(account, kind=kind, finance=True)
        self.assertEqual(status, 200, ans)
        return ans['data']['token']


class StartupTest(unittest.TestCase):
    def test_a_second_server_on_the_same_port_fails_and_the_first_keeps_serving(self):
        with tempfile.TemporaryDirectory() as tmp:
            first = Server(os.path.join(tmp, 'a'))
            try:
                port = first.base.rsplit(':', 1)[1]
                second = subprocess.run([BINARY, 'serve', *store_args(os.path.join(tmp, 'b')),
                                         '--listen', '127.0.0.1:' + port],
                                        capture_output=True, text=True, timeout=20)
                self.assertEqual(second.returncode, 1)
                self.assertIn('cannot listen on 127.0.0.1:' + port, second.stderr)
                self.assertEqual(first.call('GET', '/api/company/info?user_id=1')[0], 200)
            finally:
                first.stop()

    def test_listen_addresses_are_checked(self):
        with tempfile.TemporaryDirectory() as tmp:
            for listen in (':70000', ':abc', '127.0.0.1', '::1:80', '[::1]80'):
                r = subprocess.run([BINARY, 'serve', *store_args(tmp), '--listen', listen],
                                   capture_output=True, text=True, timeout=20)
                self.assertEqual(r.returncode, 1, listen)
                self.assertIn('--listen', r.stderr)
            proc = subprocess.Popen([BINARY, 'serve', *store_args(tmp), '--listen', '[::1]:0'],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                line = proc.stdout.readline()
                self.assertRegex(line, r'^listening on http://\[::1\]:\d+$')
            finally:
                proc.terminate()
                proc.wait(timeout=10)


class HostileRequestTest(unittest.TestCase):
    def test_log_lines_cannot_be_forged_and_query_parameters_are_strict(self):
        with tempfile.TemporaryDirectory() as tmp:
            log_path = os.path.join(tmp, 'server.log')
            with open(log_path, 'w') as log:
                srv = Server(os.path.join(tmp, 'd'), log=log)
                try:
                    srv.call('GET', '/api/x%0AGET%20/api/forged%20200')
                    # userId=999=1 must not read user 1's notes.
                    status, ans = srv.json('GET', '/api/delivery-notes?userId=999=1')
                    self.assertEqual(status, 400)
                    self.assertFalse(ans['success'])
                    self.assertEqual(srv.json('GET', '/api/delivery-notes?userId=1&userId=2')[0],
                                     400)
                    self.assertEqual(srv.json('GET', '/api/delivery-notes?userId=1')[0], 200)
                finally:
                    srv.stop()
            lines = open(log_path, encoding='utf-8').read().splitlines()
            self.assertFalse([l for l in lines if l.startswith('GET /api/forged')], lines)
            self.assertTrue([l for l in lines if '\\x0aGET /api/forged 200' in l], lines)

    def test_a_data_folder_that_cannot_be_written_is_refused_at_start(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, 'd')
            Server(data, demo=False).stop()  # made once, then taken away from the server
            os.chmod(tmp, 0o755)
            os.chmod(data, 0o555)
            try:
                r = subprocess.run(['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups',
                                    BINARY, 'serve', *store_args(data), '--listen', '127.0.0.1:0'],
                                   capture_output=True, text=True, timeout=20)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn('cannot be written', r.stderr)
            finally:
                os.chmod(data, 0o700)


class LoginTest(unittest.TestCase):
    def test_unknown_accounts_take_as_long_and_repeated_failures_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            srv = Server(os.path.join(tmp, 'd'), extra=['--login-window', '3'])
            try:
                def login(account, password):
                    start = time.monotonic()
                    status, ans = srv.json('POST', '/api/users/login',
                                           {'account': account, 'password': password,
                                            'userType': 'enterprise'})
                    return status, ans, time.monotonic() - start

                unknown = sorted(login('nobody-%d' % i, 'x')[2] for i in range(3))[1]
                known = sorted(login('13900139000', 'wrong')[2] for _ in range(3))[1]
                # Not a millisecond against a full hash: both pay for the hash.
                self.assertGreater(unknown, known * 0.5, (unknown, known))
                for _ in range(5):
                    self.assertEqual(login('demo', 'wrong')[0], 401)
                status, ans, _ = login('demo', 'demo123')  # refused even with the password
                self.assertEqual(status, 429)
                self.assertFalse(ans['success'])
                self.assertIn('登录失败次数过多', ans['message'])
                time.sleep(3.2)
                self.assertEqual(login('demo', 'demo123')[0], 200)  # the window has passed
            finally:
                srv.stop()


class CapsTest(unittest.TestCase):
    def test_what_one_user_may_store_is_bounded(self):
        with tempfile.TemporaryDirectory() as tmp:
            srv = Server(os.path.join(tmp, 'd'), extra=['--max-notes', '7'])
            try:
                item = note_body(1)['items'][0]
                status, ans = srv.json('POST', '/api/delivery-notes',
                                       note_body(1, no='SHD-MANY', items=[item] * 5001))
                self.assertEqual(status, 400, ans)
                status, ans = srv.json('POST', '/api/delivery-notes',
                                       note_body(1, no='SHD-LONG', remark='长' * 700))
                self.assertEqual(status, 400, ans)  # 2100 bytes of UTF-8
                self.assertEqual(srv.json('POST', '/api/delivery-notes',
                                          note_body(1, no='SHD-5000', items=[item] * 5000))[0],
                                 200)
                # The demo user holds 5 notes; with this cap of 7 the 8th is refused.
                self.assertEqual(srv.json('POST', '/api/delivery-notes',
                                          note_body(1, no='SHD-7'))[0], 200)
                status, ans = srv.json('POST', '/api/delivery-notes', note_body(1, no='SHD-8'))
                self.assertEqual(status, 409, ans)
                self.assertIn('上限', ans['message'])
            finally:
                srv.stop()


class ProtocolTest(DemoServerTest):
    def test_careful_answers_to_odd_but_valid_requests(self):
        # The authorization scheme is case-insensitive.
        req = urllib.request.Request(self.srv.base + '/api/v1/native/tenants')
        req.add_header('Authorization', 'bearer ' + self.token())
        with urllib.request.urlopen(req, timeout=30) as r:
            self.assertEqual(r.status, 200)
        # A key given twice is refused, not guessed.
        status, ans = self.srv.json('POST', '/api/users/login',
                                    raw=b'{"account":"demo","account":"x","password":"demo123",'
                                        b'"userType":"enterprise"}')
        self.assertEqual((status, ans['message']), (400, '请求格式错误：字段重复'))
        # HTTP/1.0 without a Host header is answered.
        answer = raw_exchange(self.srv.base, b'GET /api/company/info?user_id=1 HTTP/1.0\r\n\r\n')
        self.assertTrue(answer.startswith(b'HTTP/1.'), answer[:40])
        self.assertIn(b' 200 ', answer.split(b'\r\n', 1)[0])


class ValueTest(DemoServerTest):
    def test_quantities_and_prices_must_be_finite_plain_numbers_in_range(self):
        for q, p in (('1e400', '1'), ('-5', '1'), ('0', '1'), ('1' * 30, '1'), ('"1.5e3"', '1'),
                     ('1.5e3', '1'), ('2.345', '1'), ('2', '1e400'), ('2', '"3"'),
                     ('2', '1000000000.01'), ('2', '0.001')):
            status, ans = self.srv.json('POST', '/api/delivery-notes',
                                        raw=raw_note(1, 'SHD-VAL', q, p))
            self.assertEqual(status, 400, (q, p, ans))
            self.assertFalse(ans['success'])
        # Zero and negative prices stay allowed: the client uses them for discount lines.
        for p in ('0', '-12.50', '1000000000'):
            status, ans = self.srv.json('POST', '/api/delivery-notes',
                                        raw=raw_note(1, 'SHD-VAL-OK', '1', p))
            self.assertEqual(status, 200, (p, ans))
        notes = self.srv.json('GET', '/api/delivery-notes?userId=1')[1]['data']
        self.assertFalse([n for n in notes if n['no'] == 'SHD-VAL'])

    def test_invalid_utf8_is_refused(self):
        body = raw_note(1, 'SHD-UTF8', '1', '1').replace('"customer":"c"'.encode(),
                                                         b'"customer":"\xff\xfe"')
        status, ans = self.srv.json('POST', '/api/delivery-notes', raw=body)
        self.assertEqual(status, 400)
        self.assertIn('UTF-8', ans['message'])

    def test_the_manifest_ignores_a_forged_host(self):
        pkg = os.path.join(self.tmp.name, 'forged.msix')
        with open(pkg, 'wb') as f:
            f.write(b'MSIX')
        subprocess.run([BINARY, 'release', *store_args(self.srv.data), '--version', '9.0.0',
                        '--package', pkg], check=True, capture_output=True)
        status, data = self.srv.call('GET', '/releases/Norvane.json',
                                     headers={'Host': 'evil.example:80'})
        self.assertEqual(status, 200)
        self.assertNotIn(b'evil.example', data)
        self.assertIn((self.srv.base + '/releases/').encode(), data)


class DataServiceTest(DemoServerTest):
    def test_login_answers_and_refusals(self):
        status, ans = self.login()
        self.assertEqual(status, 200)
        self.assertIs(ans['success'], True)
        self.assertEqual(ans['data']['enterpriseName'], '澄岚映辉照明科技有限公司')
        self.assertIsInstance(ans['data']['id'], int)
        self.assertEqual(set(ans['data']), {'id', 'username', 'phone', 'enterpriseName'})
        status, ans = self.login(password='wrong')
        self.assertEqual((status, ans['success'], ans['message']), (401, False, '账号或密码错误'))
        status, ans = self.login(kind='personal')
        self.assertEqual(status, 401)
        self.assertIn('企业账号', ans['message'])
        status, ans = self.srv.json('POST', '/api/users/login', {'account': 'demo'})
        self.assertEqual(status, 400)
        self.assertIn('password', ans['message'])
        status, ans = self.srv.json('POST', '/api/users/login', raw=b'{"account":')
        self.assertEqual((status, ans['success']), (400, False))
        status, ans = self.srv.json('POST', '/api/users/login',
                                    {'account': 1, 'password': 'x', 'userType': 'personal'})
        self.assertEqual(status, 400)
        self.assertIn('类型错误', ans['message'])

    def test_list_is_newest_first_with_texts_and_numbers(self):
        status, ans = self.srv.json('GET', '/api/delivery-notes?userId=1')
        self.assertEqual(status, 200)
        notes = ans['data']
        self.assertGreaterEqual(len(notes), 5)
        ids = [n['id'] for n in notes]
        self.assertEqual(ids, sorted(ids, reverse=True))
        sample = next(n for n in notes if n['no'] == 'SHD20261112101500')
        self.assertEqual(sample['date'], '2026-11-12')
        self.assertEqual(sample['remark'], '请于上午送达\n卸货需叉车')
        self.assertEqual(sample['items'][0]['quantity'], 300)
        self.assertEqual(sample['items'][0]['price'], 23.5)
        self.assertEqual(sample['items'][0]['sensorMode'], '雷达感应')
        status, ans = self.srv.json('GET', '/api/delivery-notes?userId=999')
        self.assertEqual((status, ans['success']), (404, False))
        status, ans = self.srv.json('GET', '/api/delivery-notes?userId=1%262')
        self.assertEqual(status, 404)

    def test_create_update_delete_round_trip(self):
        user = self.login('13900139000', kind='personal')[1]['data']['id']
        status, ans = self.srv.json('POST', '/api/delivery-notes', note_body(user))
        self.assertEqual(status, 200, ans)
        note_id = ans['id']  # at the top level, where the client reads it
        self.assertIsInstance(note_id, int)
        # Numbers are stored exactly as sent and listed back as JSON numbers.
        status, ans = self.srv.json('POST', '/api/delivery-notes',
                                    raw=raw_note(user, 'SHD-RAW', '2.50', '35.00'))
        self.assertEqual(status, 200, ans)
        status, body = self.srv.call('GET', '/api/delivery-notes?userId=%d' % user)
        self.assertIn(b'"unit":"\xe4\xb8\xaa","quantity":2.50,"price":35.00', body)
        listed = json.loads(body)['data']
        mine = next(n for n in listed if n['id'] == note_id)
        self.assertEqual(mine['customer'], '客户"甲"')
        self.assertEqual(mine['remark'], '第一行\n第二行')
        self.assertEqual(mine['items'][0]['quantity'], 2.5)

        upd = note_body(user, customer='新客户', items=[])
        del upd['no'], upd['userId']
        upd['id'] = note_id
        status, ans = self.srv.json('PUT', '/api/delivery-notes', upd)
        self.assertEqual((status, ans['success']), (200, True))
        listed = self.srv.json('GET', '/api/delivery-notes?userId=%d' % user)[1]['data']
        mine = next(n for n in listed if n['id'] == note_id)
        self.assertEqual((mine['customer'], mine['items'], mine['no']),
                         ('新客户', [], 'SHD20261206120000'))
        upd['id'] = 987654
        self.assertEqual(self.srv.json('PUT', '/api/delivery-notes', upd)[0], 404)

        status, ans = self.srv.json('DELETE', '/api/delivery-notes', {'id': note_id, 'userId': '1'})
        self.assertEqual((status, ans['success']), (403, False))
        status, ans = self.srv.json('DELETE', '/api/delivery-notes',
                                    {'id': note_id, 'userId': str(user)})
        self.assertEqual((status, ans['success']), (200, True))
        self.assertEqual(self.srv.json('DELETE', '/api/delivery-notes',
                                       {'id': note_id, 'userId': str(user)})[0], 404)

    def test_bad_bodies_store_nothing(self):
        before = len(self.srv.json('GET', '/api/delivery-notes?userId=1')[1]['data'])
        bad = [
            raw_note(1, 'SHD-BAD1', '"abc"', '1'),
            raw_note(1, 'SHD-BAD2', 'nan', '1'),
            json.dumps(note_body(1, items=[{'product': 'x'}])).encode(),
            json.dumps(note_body(1, items='none')).encode(),
            json.dumps({k: v for k, v in note_body(1).items() if k != 'customer'}).encode(),
            b'[1,2]',
            b'',
        ]
        for raw in bad:
            status, ans = self.srv.json('POST', '/api/delivery-notes', raw=raw)
            self.assertEqual((status, ans['success']), (400, False), raw)
            self.assertTrue(ans['message'])
        status, ans = self.srv.json('POST', '/api/delivery-notes', note_body(4242))
        self.assertEqual(status, 404)
        after = len(self.srv.json('GET', '/api/delivery-notes?userId=1')[1]['data'])
        self.assertEqual(before, after)

    def test_company_info_unknown_route_and_oversized_body(self):
        status, ans = self.srv.json('GET', '/api/company/info?user_id=1')
        self.assertEqual(ans['data']['enterprise_name'], '澄岚映辉照明科技有限公司')
        status, ans = self.srv.json('GET', '/api/company/info?user_id=abc')
        self.assertEqual((status, ans['success']), (404, False))
        status, ans = self.srv.json('GET', '/api/nothing/here')
        self.assertEqual((status, ans['success'], ans['message']), (404, False, '接口不存在'))
        status, ans = self.srv.json('POST', '/api/delivery-notes', raw=b' ' * (5 * 1024 * 1024))
        self.assertEqual((status, ans['success']), (413, False))


class FinanceServiceTest(DemoServerTest):
    def test_tokens_are_required_and_expire(self):
        for token in (None, 'x' * 64, 'short'):
            status, ans = self.srv.json('GET', '/api/v1/native/tenants', token=token)
            self.assertEqual((status, ans['success']), (401, False))
            self.assertTrue(ans['message'])
        token = self.token()
        self.assertEqual(self.srv.json('GET', '/api/v1/native/tenants', token=token)[0], 200)
        catalog_sql(self.srv.data, 'UPDATE tokens SET expires_at = 0')
        self.assertEqual(self.srv.json('GET', '/api/v1/native/tenants', token=token)[0], 401)
        status, ans = self.login(password='nope', finance=True)
        self.assertEqual((status, ans['success']), (401, False))

    def test_tenants_admin_flag_and_accounts(self):
        status, ans = self.srv.json('GET', '/api/v1/native/tenants', token=self.token())
        self.assertIs(ans['admin'], True)
        self.assertEqual([t['code'] for t in ans['data']][:2], ['CLYH-01', 'CLYH-DG'])
        self.assertEqual(set(ans['data'][0]), {'id', 'name', 'code', 'shardId'})
        personal = self.token('13900139000', 'personal')
        status, ans = self.srv.json('GET', '/api/v1/native/tenants', token=personal)
        self.assertEqual((ans['admin'], ans['data']), (False, []))
        status, ans = self.srv.json('GET', '/api/v1/native/accounts', token=personal)
        displays = [a['display'] for a in ans['data']]
        self.assertIn('1001 库存现金', displays)
        self.assertIn('5001 主营业务收入', displays)
        status, ans = self.srv.json('POST', '/api/v1/native/tenants', {'name': 'x', 'code': ''},
                                    token=personal)
        self.assertEqual(status, 403)
        status, ans = self.srv.json('GET', '/api/v1/native/shards', token=personal)
        self.assertEqual((status, ans['message']), (403, '当前账号没有分片管理权限'))
        status, ans = self.srv.json('GET', '/api/v1/native/tenants/1/vouchers', token=personal)
        self.assertEqual(status, 404)

    def test_an_administrator_sees_only_the_own_organisation(self):
        subprocess.run([BINARY, 'user', 'add', *store_args(self.srv.data), '--account', 'other-admin',
                        '--type', 'enterprise', '--company', '别家灯饰有限公司', '--admin'],
                       input='pw2\n', capture_output=True, text=True, check=True)
        status, ans = self.srv.json('POST', '/api/v1/native/login',
                                    {'account': 'other-admin', 'password': 'pw2',
                                     'userType': 'enterprise'})
        other = ans['data']['token']
        status, ans = self.srv.json('GET', '/api/v1/native/tenants', token=other)
        self.assertEqual((status, ans['data']), (200, []))
        demo_tenants = self.srv.json('GET', '/api/v1/native/tenants', token=self.token())[1]
        first = demo_tenants['data'][0]['id']
        path = '/api/v1/native/tenants/%d/vouchers' % first
        self.assertEqual(self.srv.json('GET', path, token=other)[0], 404)
        status, ans = self.srv.json('POST', path, token=other, raw=self.voucher(
            'HACK-1', [('1001', '10.00', '0'), ('5001', '0', '10.00')]))
        self.assertEqual(status, 404)
        vouchers = self.srv.json('GET', path, token=self.token())[1]['data']
        self.assertFalse([v for v in vouchers if v.get('voucherNo') == 'HACK-1'])
        # Shards are shared by every organisation: only the server's operator manages them.
        status, ans = self.srv.json('GET', '/api/v1/native/shards', token=other)
        self.assertEqual((status, ans['message']), (403, '当前账号没有分片管理权限'))
        self.assertEqual(self.srv.json('POST', '/api/v1/native/shards', raw=b'{}',
                                       token=other)[0], 403)

    def test_a_fresh_data_folder_can_take_its_first_tenant(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, 'fresh')
            subprocess.run([BINARY, 'user', 'add', *store_args(data), '--account', 'boss',
                            '--type', 'enterprise', '--company', '新公司', '--admin'],
                           input='pw\n', capture_output=True, text=True, check=True)
            srv = Server(data, demo=False)
            try:
                token = srv.json('POST', '/api/v1/native/login',
                                 {'account': 'boss', 'password': 'pw',
                                  'userType': 'enterprise'})[1]['data']['token']
                status, ans = srv.json('POST', '/api/v1/native/tenants',
                                       {'name': '第一个账套', 'code': 'FIRST'}, token=token)
                self.assertEqual(status, 200, ans)
            finally:
                srv.stop()

    def voucher(self, no, lines, date='2026-12-06'):
        return ('{"voucherNo":"%s","date":"%s","summary":"摘要","lines":[%s]}' % (
            no, date, ','.join('{"summary":"s","account":"%s","debit":%s,"credit":%s}' % l
                               for l in lines))).encode()

    def test_voucher_validation_in_exact_cents(self):
        token = self.token()
        cash, bank = '1001 库存现金', '1002 银行存款'
        ok = self.voucher('T-1', [(cash, '12.34', '0.00'), (bank, '0.00', '12.34')])
        path = '/api/v1/native/tenants/1/vouchers'
        status, ans = self.srv.json('POST', path, raw=ok, token=token)
        self.assertEqual((status, ans['success']), (200, True), ans)
        refused = {
            'dup': ok,
            'three decimals': self.voucher('T-2', [(cash, '1.234', '0'), (bank, '0', '1.234')]),
            'exponent': self.voucher('T-3', [(cash, '1e2', '0'), (bank, '0', '100')]),
            'negative': self.voucher('T-4', [(cash, '-5', '0'), (bank, '0', '-5')]),
            'both sides': self.voucher('T-5', [(cash, '5', '5'), (bank, '5', '5')]),
            'unbalanced': self.voucher('T-6', [(cash, '100.00', '0'), (bank, '0', '99.99')]),
            'one line': self.voucher('T-7', [(cash, '1', '0')]),
            'unknown account': self.voucher('T-8', [('9999 不存在', '1', '0'), (bank, '0', '1')]),
            'bad date': self.voucher('T-9', [(cash, '1', '0'), (bank, '0', '1')], '2023-02-29'),
            'too large': self.voucher('T-10', [(cash, '1000000000000', '0'),
                                               (bank, '0', '1000000000000')]),
            # 0.1 + 0.2 in doubles is not 0.3; in cents it balances exactly.
        }
        for name, raw in refused.items():
            status, ans = self.srv.json('POST', path, raw=raw, token=token)
            self.assertIn(status, (400, 409), name)
            self.assertIs(ans['success'], False, name)
        exact = self.voucher('T-11', [(cash, '0.1', '0'), (cash, '0.2', '0'), (bank, '0', '0.3')])
        self.assertEqual(self.srv.json('POST', path, raw=exact, token=token)[0], 200)
        big = self.voucher('T-12', [(cash, '999999999999.99', '0'), (bank, '0', '999999999999.99')])
        self.assertEqual(self.srv.json('POST', path, raw=big, token=token)[0], 200)
        status, body = self.srv.call('GET', path, token=token)
        data = json.loads(body)['data']
        self.assertEqual([v['voucherNo'] for v in data[:3]], ['T-12', 'T-11', 'T-1'])
        self.assertIn(b'"totalDebit":999999999999.99', body)
        self.assertEqual(data[1]['lines'][2], {'summary': 's', 'account': bank, 'debit': 0,
                                               'credit': 0.3})
        self.assertLessEqual(len(data), 100)

    def test_tenant_placement_and_shards(self):
        token = self.token()
        shards = self.srv.json('GET', '/api/v1/native/shards', token=token)[1]['data']
        self.assertEqual(set(shards[0]), {'id', 'name', 'tenantCount', 'maxTenants'})
        # Fill every place; each tenant goes to the shard with the most free places.
        free = sum(s['maxTenants'] - s['tenantCount'] for s in shards)
        for i in range(free):
            before = {s['id']: s['maxTenants'] - s['tenantCount'] for s in
                      self.srv.json('GET', '/api/v1/native/shards', token=token)[1]['data']}
            status, ans = self.srv.json('POST', '/api/v1/native/tenants',
                                        {'name': '租户%d' % i, 'code': 'T%03d' % i}, token=token)
            self.assertEqual(status, 200, ans)
            self.assertEqual(before[ans['data']['shardId']], max(before.values()))
        status, ans = self.srv.json('POST', '/api/v1/native/tenants', {'name': '满', 'code': ''},
                                    token=token)
        self.assertEqual((status, ans['success']), (409, False))
        self.assertIn('扩容', ans['message'])
        status, ans = self.srv.json('POST', '/api/v1/native/tenants', {'name': '重复',
                                                                     'code': 'T000'}, token=token)
        self.assertEqual(status, 409)
        status, ans = self.srv.json('POST', '/api/v1/native/shards', raw=b'{}', token=token)
        self.assertEqual(status, 200, ans)
        new_id = ans['data']['id']
        if PG:  # a database of its own beside the catalog
            name = _databases[self.srv.data].rsplit('/', 1)[1] + '_shard_%d' % new_id
            self.assertEqual(PG.psql("SELECT 1 FROM pg_database WHERE datname = '%s'" % name), '1')
        else:
            self.assertTrue(os.path.exists(os.path.join(self.srv.data, 'shards',
                                                        'shard-%d.db' % new_id)))
        status, ans = self.srv.json('POST', '/api/v1/native/tenants', {'name': '新', 'code': ''},
                                    token=token)
        self.assertEqual((status, ans['data']['shardId']), (200, new_id))
        status, ans = self.srv.json('POST', '/api/v1/native/tenants', {'name': '', 'code': ''},
                                    token=token)
        self.assertEqual(status, 400)


class SessionTest(unittest.TestCase):
    """The default: every data route acts only for the caller's session."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.srv = Server(os.path.join(cls.tmp.name, 'data'), open_data=False)

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
        cls.tmp.cleanup()

    def sign_in(self, account, kind):
        status, ans = self.srv.json('POST', '/api/users/login',
                                    {'account': account, 'password': 'demo123', 'userType': kind})
        self.assertEqual(status, 200, ans)
        self.assertRegex(ans['data']['token'], r'^[0-9a-f]{64}$')
        return ans['data']['id'], ans['data']['token']

    def calls(self, user_id, note_id):
        return [('GET', '/api/delivery-notes?userId=%s' % user_id, None),
                ('GET', '/api/company/info?user_id=%s' % user_id, None),
                ('POST', '/api/delivery-notes', note_body(user_id, no='SHD-S-NEW')),
                ('PUT', '/api/delivery-notes', dict(note_body(user_id, customer='改'), id=note_id)),
                ('DELETE', '/api/delivery-notes', {'id': note_id, 'userId': str(user_id)})]

    def notes_of(self, user_id, token):
        status, ans = self.srv.json('GET', '/api/delivery-notes?userId=%s' % user_id,
                                    token=token)
        self.assertEqual(status, 200, ans)
        return ans['data']

    def test_each_data_route_acts_only_for_the_callers_session(self):
        a, token_a = self.sign_in('demo', 'enterprise')
        b, token_b = self.sign_in('13900139000', 'personal')
        note = self.notes_of(a, token_a)[0]
        before = self.notes_of(a, token_a)
        for method, path, body in self.calls(a, note['id']):
            status, ans = self.srv.json(method, path, body)
            self.assertEqual((status, ans['message']), (401, '未登录，请先登录'), path)
            status, ans = self.srv.json(method, path, body, token='0' * 64)
            self.assertEqual((status, ans['message']), (401, '登录已失效，请重新登录'), path)
            # B names A, or A's note: neither exists for B.
            status, ans = self.srv.json(method, path, body, token=token_b)
            self.assertEqual(status, 404, (method, path, ans))
            self.assertFalse(ans['success'])
        # B's own id with A's note in the update body: still not B's note.
        status, _ = self.srv.json('PUT', '/api/delivery-notes',
                                  dict(note_body(b, customer='改'), id=note['id']), token=token_b)
        self.assertEqual(status, 404)
        status, _ = self.srv.json('DELETE', '/api/delivery-notes',
                                  {'id': note['id'], 'userId': str(b)}, token=token_b)
        self.assertEqual(status, 404)
        self.assertEqual(self.notes_of(a, token_a), before)
        # The owner's own session works for every route.
        status, ans = self.srv.json('POST', '/api/delivery-notes', note_body(a, no='SHD-S-A'),
                                    token=token_a)
        self.assertEqual(status, 200, ans)
        status, ans = self.srv.json('GET', '/api/company/info?user_id=%s' % a, token=token_a)
        self.assertEqual(status, 200, ans)

    def test_sign_out_revokes_and_expired_sessions_are_refused(self):
        a, token = self.sign_in('demo', 'enterprise')
        self.notes_of(a, token)
        status, ans = self.srv.json('POST', '/api/users/logout', {}, token=token)
        self.assertEqual((status, ans['success']), (200, True))
        status, ans = self.srv.json('GET', '/api/delivery-notes?userId=%s' % a, token=token)
        self.assertEqual((status, ans['message']), (401, '登录已失效，请重新登录'))
        # A session past its expiry is refused; one in use is renewed for 30 days.
        a, token = self.sign_in('demo', 'enterprise')
        a2, kept = self.sign_in('demo', 'enterprise')
        catalog_sql(self.srv.data, 'UPDATE sessions SET expires_at = %d WHERE expires_at > 0'
                    % (int(time.time()) - 1))
        kept_hash = hashlib.blake2b(kept.encode(), digest_size=32).hexdigest()
        catalog_sql(self.srv.data, "UPDATE sessions SET expires_at = %d WHERE hash = '%s'"
                    % (int(time.time()) + 60, kept_hash))
        status, _ = self.srv.json('GET', '/api/delivery-notes?userId=%s' % a, token=token)
        self.assertEqual(status, 401)
        self.notes_of(a2, kept)
        renewed = int(catalog_sql(self.srv.data, 'SELECT max(expires_at) FROM sessions')[0][0])
        self.assertGreater(renewed, time.time() + 29 * 24 * 3600)

    def test_the_open_service_answers_as_without_sessions(self):
        with tempfile.TemporaryDirectory() as tmp:
            srv = Server(os.path.join(tmp, 'd'))
            try:
                status, ans = srv.json('POST', '/api/users/login',
                                       {'account': 'demo', 'password': 'demo123',
                                        'userType': 'enterprise'})
                self.assertEqual(status, 200)
                self.assertNotIn('token', ans['data'])
                self.assertEqual(srv.json('GET', '/api/delivery-notes?userId=2')[0], 200)
            finally:
                srv.stop()


class PersistenceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, 'data')

    def tearDown(self):
        self.tmp.cleanup()

    def test_restart_keeps_everything_and_demo_is_not_seeded_twice(self):
        srv = Server(self.data)
        status, ans = srv.json('POST', '/api/delivery-notes', note_body(1, no='SHD-KEEP'))
        note_id = ans['id']
        srv.stop()
        srv = Server(self.data)
        self.assertIn('not added', srv.output)
        notes = srv.json('GET', '/api/delivery-notes?userId=1')[1]['data']
        self.assertEqual([n['no'] for n in notes].count('SHD-KEEP'), 1)
        self.assertEqual(notes[0]['id'], note_id)
        srv.stop()

    def test_sigkill_loses_no_acknowledged_note_or_voucher(self):
        srv = Server(self.data)
        token = srv.json('POST', '/api/v1/native/login', {
            'account': 'demo', 'password': 'demo123', 'userType': 'enterprise'})[1]['data']['token']
        acked, vouchers = [], []
        stop = threading.Event()

        def voucher(no):
            return {'voucherNo': no, 'date': '2026-12-06', 'summary': 's', 'lines': [
                {'summary': 's', 'account': '1001 库存现金', 'debit': 1, 'credit': 0},
                {'summary': 's', 'account': '1002 银行存款', 'debit': 0, 'credit': 1}]}

        def writer(k):
            # Four write notes, four vouchers (20 each: the recent list shows 100).
            for i in range(100000 if k < 4 else 20):
                if stop.is_set():
                    return
                try:
                    if k < 4:
                        status, ans = srv.json('POST', '/api/delivery-notes',
                                               note_body(1, no='SHD-K%d-%05d' % (k, i)))
                    else:
                        no = 'K-%d-%02d' % (k, i)
                        status, ans = srv.json('POST', '/api/v1/native/tenants/1/vouchers',
                                               voucher(no), token=token)
                except Exception:
                    return  # the server is gone
                if status == 200:
                    (acked.append(ans['id']) if k < 4 else vouchers.append(no))

        threads = [threading.Thread(target=writer, args=(k,)) for k in range(8)]
        for t in threads:
            t.start()
        time.sleep(1.5)
        srv.proc.kill()  # SIGKILL mid-way
        srv.proc.wait()
        stop.set()
        for t in threads:
            t.join()
        self.assertGreater(len(acked), 10)
        self.assertGreater(len(vouchers), 4)
        srv = Server(self.data)
        listed = {n['id'] for n in srv.json('GET', '/api/delivery-notes?userId=1')[1]['data']}
        self.assertEqual(set(acked) - listed, set())
        saved = {v['voucherNo'] for v in srv.json('GET', '/api/v1/native/tenants/1/vouchers',
                                                   token=token)[1]['data']}
        self.assertEqual(set(vouchers) - saved, set())
        srv.stop()
        if not PG:
            self.assertEqual(catalog_sql(self.data, 'PRAGMA integrity_check'), [('ok',)])

    def test_eight_threads_creating_at_once(self):
        srv = Server(self.data)
        results = [[] for _ in range(8)]

        def writer(k):
            for i in range(25):
                status, ans = srv.json('POST', '/api/delivery-notes',
                                       note_body(2, no='SHD-T%d-%02d' % (k, i)))
                results[k].append((status, ans.get('id')))

        threads = [threading.Thread(target=writer, args=(k,)) for k in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        ids = [i for r in results for (s, i) in r]
        self.assertTrue(all(s == 200 for r in results for (s, _) in r))
        self.assertEqual(len(set(ids)), 200)
        nos = [n['no'] for n in srv.json('GET', '/api/delivery-notes?userId=2')[1]['data']]
        expected = {'SHD-T%d-%02d' % (k, i) for k in range(8) for i in range(25)}
        self.assertEqual(sorted(n for n in nos if n.startswith('SHD-T')), sorted(expected))
        srv.stop()


def raw_exchange(base, data, read=True, timeout=10):
    """Sends bytes on a fresh connection and returns everything the server answers."""
    import socket
    host, port = base[len('http://'):].rsplit(':', 1)
    with socket.create_connection((host, int(port)), timeout=timeout) as sock:
        sock.sendall(data)
        answer = b''
        while read:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
    return answer


def peak_kib(proc):
    with open('/proc/%d/status' % proc.pid) as f:
        return int(next(l for l in f if l.startswith('VmHWM:')).split()[1])


class ResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.srv = Server(os.path.join(cls.tmp.name, 'data'), extra=('--request-timeout', '3'))

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
        cls.tmp.cleanup()

    def test_slow_clients_hold_no_worker_and_are_closed_at_their_deadline(self):
        import socket
        host, port = self.srv.base[len('http://'):].rsplit(':', 1)
        slow = []
        for i in range(32):
            s = socket.create_connection((host, int(port)), timeout=10)
            # Half send their headers a byte at a time, half their body.
            s.sendall(b'POST /api/delivery-notes HTTP/1.1\r\nHost: x\r\nContent-Length: 100'
                      if i % 2 else
                      b'POST /api/delivery-notes HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{')
            slow.append(s)
        stop = threading.Event()

        def trickle():
            while not stop.wait(0.5):
                for s in slow:
                    try:
                        s.send(b' ' if slow.index(s) % 2 == 0 else b'0')
                    except OSError:
                        pass

        t = threading.Thread(target=trickle)
        t.start()
        try:
            time.sleep(1)
            started = time.monotonic()
            status, ans = self.srv.json('GET', '/api/company/info?user_id=1')
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - started, 2.0)
            # Each slow request is told 408 and closed once its 3 s have passed.
            for s in slow:
                s.settimeout(8)
                answer = b''
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
                self.assertTrue(answer.startswith(b'HTTP/1.1 408 '), answer[:60])
        finally:
            stop.set()
            t.join()
            for s in slow:
                s.close()

    def test_bodies_beyond_a_route_limit_are_refused_before_they_are_read(self):
        body = b'{"account":"' + b'a' * (4 * 1024 * 1024 - 20) + b'"}'  # within the old limit
        before = peak_kib(self.srv.proc)
        answers = [None] * 8

        def post(k):
            answers[k] = self.srv.call('POST', '/api/users/login', raw=body)

        threads = [threading.Thread(target=post, args=(k,)) for k in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for status, data in answers:
            self.assertEqual((status, json.loads(data)['message']), (413, '请求内容过大'))
        self.assertLess(peak_kib(self.srv.proc) - before, 64 * 1024)
        # A chunked body is measured as it comes: beyond the limit is 413 like a sized one.
        chunk = b'%x\r\n%s\r\n' % (1024 * 1024, b' ' * (1024 * 1024))
        answer = raw_exchange(self.srv.base,
                              b'POST /api/delivery-notes HTTP/1.1\r\nHost: x\r\n'
                              b'Transfer-Encoding: chunked\r\n\r\n' + chunk * 5 + b'0\r\n\r\n')
        self.assertTrue(answer.startswith(b'HTTP/1.1 413 '), answer[:60])
        # A chunked body within the limit is read whole.
        login = b'{"account":"nobody","password":"x","userType":"enterprise"}'
        answer = raw_exchange(self.srv.base,
                              b'POST /api/users/login HTTP/1.1\r\nHost: x\r\nConnection: close'
                              b'\r\nTransfer-Encoding: chunked\r\n\r\n' +
                              b'%x\r\n%s\r\n0\r\n\r\n' % (len(login), login))
        self.assertIn(b'"success":false', answer)
        self.assertTrue(answer.startswith(b'HTTP/1.1 200 ') or answer.startswith(b'HTTP/1.1 401 '),
                        answer[:60])

    def test_sixty_parallel_vouchers_of_one_number_store_one(self):
        token = self.srv.json('POST', '/api/v1/native/login',
                              {'account': 'demo', 'password': 'demo123',
                               'userType': 'enterprise'})[1]['data']['token']
        body = ('{"voucherNo":"P-1","date":"2026-12-06","summary":"s","lines":['
                '{"summary":"s","account":"1001 库存现金","debit":1,"credit":0},'
                '{"summary":"s","account":"1002 银行存款","debit":0,"credit":1}]}').encode()
        path = '/api/v1/native/tenants/1/vouchers'
        statuses = []
        threads = [threading.Thread(target=lambda: statuses.append(
            self.srv.call('POST', path, raw=body, token=token)[0])) for _ in range(60)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(statuses.count(200), 1, statuses)
        listed = self.srv.json('GET', path, token=token)[1]['data']
        self.assertEqual([v['voucherNo'] for v in listed].count('P-1'), 1)


class FullDiskTest(unittest.TestCase):
    def test_a_full_disk_gives_errors_and_the_server_recovers(self):
        if PG:
            self.skipTest('on PostgreSQL the data folder holds only release packages')
        tmp = tempfile.mkdtemp()
        if subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', tmp],
                          capture_output=True).returncode != 0:
            self.skipTest('cannot mount a small file system here (not root)')
        try:
            srv = Server(os.path.join(tmp, 'data'))
            try:
                filler = os.path.join(tmp, 'filler')
                with open(filler, 'wb') as f:
                    try:
                        while True:
                            f.write(b'\0' * 65536)
                            f.flush()
                    except OSError:
                        pass
                failures = 0
                for i in range(40):
                    status, ans = srv.json('POST', '/api/delivery-notes',
                                           note_body(1, no='SHD-F%03d' % i, remark='x' * 1900))
                    if status != 200:
                        failures += 1
                        self.assertIs(ans['success'], False)
                self.assertGreater(failures, 0)
                os.remove(filler)
                status, ans = srv.json('POST', '/api/delivery-notes', note_body(1, no='SHD-F-OK'))
                self.assertEqual(status, 200, ans)
                nos = [n['no'] for n in srv.json('GET', '/api/delivery-notes?userId=1')[1]['data']]
                self.assertIn('SHD-F-OK', nos)
            finally:
                srv.stop()
        finally:
            subprocess.run(['umount', tmp])
            os.rmdir(tmp)


class PostgresTest(unittest.TestCase):
    """What only PostgreSQL has: shards on other servers that come and go, migration."""

    def setUp(self):
        if not PG:
            self.skipTest('needs --postgres')
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, 'data')

    def tearDown(self):
        self.tmp.cleanup()

    def finance_token(self, srv):
        return srv.json('POST', '/api/v1/native/login', {
            'account': 'demo', 'password': 'demo123', 'userType': 'enterprise'})[1]['data']['token']

    def test_a_shard_on_another_server_is_used_at_once_and_may_go_down(self):
        srv = Server(self.data)
        far = pg_cluster.Cluster(os.path.join(os.path.dirname(PG.folder), 'far'))
        try:
            token = self.finance_token(srv)
            far.create_database('far')
            added = subprocess.run([BINARY, 'shard', 'add', *store_args(self.data), '--dsn',
                                    far.url('far'), '--name', '远端分片'], capture_output=True,
                                   text=True)
            self.assertEqual(added.returncode, 0, added.stderr)
            shards = srv.json('GET', '/api/v1/native/shards', token=token)[1]['data']
            far_id = [x['id'] for x in shards if x['name'] == '远端分片']
            self.assertEqual(len(far_id), 1, shards)  # the running server lists it
            status, ans = srv.json('POST', '/api/v1/native/tenants', {'name': '远端租户', 'code': 'FAR'},
                                   token=token)
            self.assertEqual((status, ans['data']['shardId']), (200, far_id[0]), ans)
            tenant = ans['data']['id']
            path = '/api/v1/native/tenants/%d/vouchers' % tenant
            body = {'voucherNo': 'F-1', 'date': '2026-12-06', 'summary': 's', 'lines': [
                {'summary': 's', 'account': '1001 库存现金', 'debit': 150, 'credit': 0},
                {'summary': 's', 'account': '1002 银行存款', 'debit': 0, 'credit': 150}]}
            self.assertEqual(srv.json('POST', path, body, token=token)[0], 200)
            self.assertEqual(far.psql('SELECT total_debit FROM vouchers', 'far'), '15000')
            # Down: its tenants are told so; other shards, the shard list and notes go on.
            far.stop()
            status, ans = srv.json('GET', path, token=token)
            self.assertEqual((status, ans['success']), (503, False))
            self.assertTrue(ans['message'].startswith('分片不可用'), ans)
            self.assertEqual(srv.json('POST', path, body, token=token)[0], 503)
            self.assertEqual(srv.json('GET', '/api/v1/native/tenants/1/vouchers', token=token)[0],
                             200)
            self.assertEqual(srv.json('GET', '/api/v1/native/shards', token=token)[0], 200)
            self.assertEqual(srv.json('GET', '/api/delivery-notes?userId=1')[0], 200)
            far.start()  # and back, without a restart of the server
            status, ans = srv.json('GET', path, token=token)
            self.assertEqual((status, [v['voucherNo'] for v in ans['data']]), (200, ['F-1']))
        finally:
            far.remove()
            srv.stop()

    def test_connection_strings_keep_their_passwords(self):
        with socket_closed_port() as port:
            url = 'postgresql://norvane:sekret@127.0.0.1:%d/nowhere' % port
            r = subprocess.run([BINARY, 'serve', '--data', self.data, '--database', url,
                                '--listen', '127.0.0.1:0'], capture_output=True, text=True,
                               timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn('127.0.0.1:%d/nowhere' % port, r.stderr)
        self.assertNotIn('sekret', r.stdout + r.stderr)
        store_args(self.data)
        r = subprocess.run([BINARY, 'shard', 'add', *store_args(self.data), '--dsn',
                            PG.url('x').replace('norvane@', 'norvane:sekret@')],
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn('password file', r.stderr)
        self.assertNotIn('sekret', r.stderr)
        dsns = catalog_sql(self.data, 'SELECT dsn FROM shards')
        self.assertTrue(dsns and all('password' not in d[0] for d in dsns), dsns)

    def test_migrate_copies_a_data_folder_and_refuses_a_used_target(self):
        global PG
        cluster, PG = PG, None
        try:  # the demo data folder on SQLite, with a note and a voucher of its own
            srv = Server(self.data)
            srv.json('POST', '/api/delivery-notes', note_body(1, no='SHD-MIGRATE'))
            srv.stop()
        finally:
            PG = cluster
        target = PG.create_database('migrated')
        r = subprocess.run([BINARY, 'migrate', '--from', self.data, '--to', target],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("every table's count and checksum are equal", r.stdout)
        self.assertIn('migrated_shard_2.vouchers: ', r.stdout)
        again = subprocess.run([BINARY, 'migrate', '--from', self.data, '--to', target],
                               capture_output=True, text=True, timeout=120)
        self.assertEqual(again.returncode, 1)
        self.assertIn('already holds tables; nothing was changed', again.stderr)
        _databases[self.data + '-pg'] = target
        srv = Server(self.data + '-pg')
        try:  # ids kept, and new ones after them
            notes = srv.json('GET', '/api/delivery-notes?userId=1')[1]['data']
            self.assertEqual(notes[0]['no'], 'SHD-MIGRATE')
            status, ans = srv.json('POST', '/api/delivery-notes', note_body(1, no='SHD-AFTER'))
            self.assertEqual((status, ans['id']), (200, notes[0]['id'] + 1))
        finally:
            srv.stop()


class socket_closed_port:
    """A loopback port that nothing listens on, while the block runs."""

    def __enter__(self):
        import socket
        self.sock = socket.socket()
        self.sock.bind(('127.0.0.1', 0))  # bound, never listening: connections are refused
        return self.sock.getsockname()[1]

    def __exit__(self, *exc):
        self.sock.close()


class CommandLineTest(unittest.TestCase):
    def test_user_add_and_release(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, 'data')
            out = subprocess.run([BINARY, 'user', 'add', *store_args(data), '--account', 'shop1',
                                  '--type', 'enterprise', '--company', '明辉灯饰', '--admin'],
                                 input='s3cret\n', capture_output=True, text=True, check=True)
            user_id = int(out.stdout.strip())
            again = subprocess.run([BINARY, 'user', 'add', *store_args(data), '--account', 'shop1',
                                    '--type', 'personal', '--company', 'x'], input='p\n',
                                   capture_output=True, text=True)
            self.assertEqual(again.returncode, 1)
            pkg = os.path.join(tmp, 'pkg.msix')
            with open(pkg, 'wb') as f:
                f.write(b'MSIX' + bytes(range(256)) * 10)
            subprocess.run([BINARY, 'release', *store_args(data), '--version', '1.2.11',
                            '--package', pkg], check=True, capture_output=True)
            # The version becomes a file name and a client command-line argument; the latest
            # never goes backwards unless forced.
            for version in ("1.2'; x", '..', '1.2', 'v1.2.12', '1.2.12/x', '1' * 65, '1.2.x',
                            '1.2.11', '1.2.10-beta'):
                bad = subprocess.run([BINARY, 'release', *store_args(data), '--version', version,
                                      '--package', pkg], capture_output=True)
                self.assertEqual(bad.returncode, 1, version)
            subprocess.run([BINARY, 'release', *store_args(data), '--version', '1.2.10', '--force',
                            '--package', pkg], check=True, capture_output=True)
            subprocess.run([BINARY, 'release', *store_args(data), '--version', '1.2.11_b-2',
                            '--package', pkg], check=True, capture_output=True)
            srv = Server(data, demo=False)
            try:
                status, ans = srv.json('POST', '/api/users/login',
                                       {'account': 'shop1', 'password': 's3cret',
                                        'userType': 'enterprise'})
                self.assertEqual((status, ans['data']['id']), (200, user_id))
                status, manifest = srv.json('GET', '/releases/Norvane.json')
                self.assertEqual(manifest['version'], '1.2.11_b-2')
                self.assertTrue(manifest['package'].startswith(srv.base))
                with urllib.request.urlopen(manifest['package']) as r:
                    self.assertEqual(r.read(), open(pkg, 'rb').read())
                self.assertEqual(srv.call('GET', '/releases/catalog.db')[0], 404)
                self.assertEqual(srv.call('GET', '/releases/..%2Fcatalog.db')[0], 404)
            finally:
                srv.stop()


def run(module):
    """Runs the tests of `module`: BINARY [--report PATH] [TEST...]."""
    global BINARY
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument('binary')
    parser.add_argument('--report', help='where the counts go, as JSON')
    parser.add_argument('--postgres', action='store_true',
                        help='keep the data in a throwaway PostgreSQL cluster under build/pg/')
    parser.add_argument('tests', nargs='*')
    args = parser.parse_intermixed_args()
    BINARY = os.path.abspath(args.binary)
    global PG
    if args.postgres:
        PG = pg_cluster.Cluster(os.path.join(os.path.dirname(BINARY), '..', 'pg', 'main'))
    loader = unittest.defaultTestLoader
    suite = (loader.loadTestsFromNames(args.tests, module) if args.tests
             else loader.loadTestsFromModule(module))
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        if PG:
            PG.remove()
    if args.report:
        with open(args.report, 'w') as f:
            json.dump({'tests': result.testsRun, 'disabled': len(result.skipped),
                       'failures': len(result.failures) + len(result.errors)}, f)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == '__main__':
    run(sys.modules[__name__])
