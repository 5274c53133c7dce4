-- The same statement as reference.sql in PostgreSQL's dialect, for psql's \copy.
-- Comment lines are dropped and the rest joined into one line before it runs.
SELECT CASE WHEN c.MAN_CCOS = 'S' THEN COALESCE(r.COD_CREL, '') ELSE '00.00.000' END
    || ',' || m.COD_CUEN || ',' || to_char(m.FEC_PROC, 'MM/YYYY') || ','
    || CASE upper(m.TIP_CONT) WHEN 'A' THEN 'PARAFISCALES' WHEN 'S' THEN 'SEGURIDAD SOCIAL'
       WHEN 'P' THEN 'PROVISIONES' WHEN 'N' THEN 'NOMINA' ELSE '' END
    || ',' || round(m.VAL_TRAN::numeric, 2)::text || ','
    || round((m.VAL_TRAN / :RATE)::numeric, 2)::text
    || ',0,' || m.NAT_TRAN || ','
    || CASE WHEN c.MAN_TERC = 'S' THEN ',' || round(m.COD_TERC::numeric, 0)::text ELSE 'ND' END
FROM NM_NCMOV m
LEFT JOIN NM_NCMCO c ON c.COD_EMPR = m.COD_EMPR AND c.COD_CONT = m.COD_CONT AND c.COD_CUEN = m.COD_CUEN
LEFT JOIN NM_NCRCO r ON r.COD_EMPR = m.COD_EMPR AND r.COD_CONT = m.COD_CONT AND r.COD_CCOS = m.COD_CCOS
WHERE m.TIP_CONT <> 'R'
ORDER BY m.TIP_CONT, m.FEC_PROC
