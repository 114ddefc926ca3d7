// Streams SQL text into the sqlite3 command-line shell, which writes the database file.
import { spawn } from 'node:child_process';
import { once } from 'node:events';

export function sqlText(value) {
  if (typeof value === 'number') return String(value);
  if (Buffer.isBuffer(value)) return `X'${value.toString('hex')}'`;
  return `'${String(value).replace(/'/g, "''")}'`;
}

export class SqlWriter {
  constructor(dbPath, sqlite3 = 'sqlite3') {
    this.proc = spawn(sqlite3, ['-bail', '-batch', dbPath], { stdio: ['pipe', 'ignore', 'pipe'] });
    this.stderr = '';
    this.proc.stderr.setEncoding('utf8');
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = once(this.proc, 'exit');
    this.failed = null;
    this.proc.on('error', (e) => { this.failed = e; });
    this.proc.stdin.on('error', (e) => { this.failed = this.failed || e; });
    this.pending = [];
    this.size = 0;
  }

  async exec(sql) {
    this.pending.push(sql, '\n');
    this.size += sql.length;
    if (this.size > 1 << 20) await this.flush();
  }

  async insert(table, columns, rows) {
    const head = `INSERT INTO ${table} (${columns.join(', ')}) VALUES (`;
    for (const r of rows) await this.exec(`${head}${r.map(sqlText).join(', ')});`);
  }

  async flush() {
    if (this.failed) await this.fail();
    const text = this.pending.join('');
    this.pending = [];
    this.size = 0;
    if (!this.proc.stdin.write(text)) {
      try {
        await Promise.race([once(this.proc.stdin, 'drain'), this.exited]);
      } catch (e) {
        this.failed = this.failed || e;
      }
    }
    if (this.failed || this.proc.exitCode !== null) await this.fail();
  }

  // Reports why the shell stopped: its own message rather than a broken pipe.
  async fail() {
    this.proc.stdin.destroy();
    const [code] = await this.exited;
    const why = this.stderr.trim() || (this.failed && this.failed.message) || `exit code ${code}`;
    throw new Error(`sqlite3 failed: ${why}`);
  }

  async close() {
    await this.flush();
    this.proc.stdin.end();
    const [code] = await this.exited;
    if (this.failed || code !== 0) await this.fail();
  }
}
