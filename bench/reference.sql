-- The floor of the export on SQLite: the detail lines of every type as the export writes
-- them (relation or fixed code, account, period, type's label, peso and dollar amounts,
-- nature, third party), without the entry headers and each type's dollar balancing, in
-- one joined statement. :RATE is the dollar rate the benchmark passes to the export.
SELECT CASE WHEN c.MAN_CCOS = 'S' THEN COALESCE(r.COD_CREL, '') ELSE '00.00.000' END
    || ',' || m.COD_CUEN || ',' || strftime('%m/%Y', m.FEC_PROC) || ','
    || CASE upper(m.TIP_CONT) WHEN 'A' THEN 'PARAFISCALES' WHEN 'S' THEN 'SEGURIDAD SOCIAL'
       WHEN 'P' THEN 'PROVISIONES' WHEN 'N' THEN 'NOMINA' ELSE '' END
    || ',' || printf('%.2f', m.VAL_TRAN) || ',' || printf('%.2f', round(m.VAL_TRAN / :RATE, 2))
    || ',0,' || m.NAT_TRAN || ','
    || CASE WHEN c.MAN_TERC = 'S' THEN ',' || printf('%.0f', m.COD_TERC) ELSE 'ND' END
FROM NM_NCMOV m
LEFT JOIN NM_NCMCO c ON c.COD_EMPR = m.COD_EMPR AND c.COD_CONT = m.COD_CONT AND c.COD_CUEN = m.COD_CUEN
LEFT JOIN NM_NCRCO r ON r.COD_EMPR = m.COD_EMPR AND r.COD_CONT = m.COD_CONT AND r.COD_CCOS = m.COD_CCOS
WHERE m.TIP_CONT <> 'R'
ORDER BY m.TIP_CONT, m.FEC_PROC;
